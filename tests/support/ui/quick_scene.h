// A window with one QML scene of the Tavlo module, shown and active, for key and focus tests; the
// navigation scene is one of these.
#pragma once

#include "support/quick_items.h"
#include "ui/ui_module.h"

#include <QHash>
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

    explicit QuickScene(const QByteArray &body, QSize size = QSize(1920, 1080),
                        const QUrl &url = QUrl(QStringLiteral("qrc:/fixture.qml")))
    {
        tavlo::ui::prepareEngine(&engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tavlo\n" + body, url);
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
    // By object name, in the visual tree (delegates and repeated items are not object children).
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
    // The name of the nearest named item that holds the focus.
    QString focusName() const { return QuickItems::focusName(window); }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&window, Qt::Key(key), mods); }
    // A remote key by the name a test's walk gives it ("ok", "back", the arrows), or 0.
    static int remoteKey(QStringView name)
    {
        static const QHash<QString, int> keys{
            {QStringLiteral("ok"), Qt::Key_Return}, {QStringLiteral("back"), Qt::Key_Escape},
            {QStringLiteral("left"), Qt::Key_Left}, {QStringLiteral("right"), Qt::Key_Right},
            {QStringLiteral("up"), Qt::Key_Up},     {QStringLiteral("down"), Qt::Key_Down}};
        return keys.value(name.toString());
    }
    // Presses the remote keys named in walk, separated by spaces; other words press nothing.
    void walk(const QString &names)
    {
        for (const QString &name : names.split(u' ', Qt::SkipEmptyParts))
            if (const int k = remoteKey(name))
                key(k);
    }
    // A press of a key that QTest cannot type (media keys).
    void press(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
    // One key-repeat press, as a held key sends it.
    void repeat(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&window, &event);
    }
};
