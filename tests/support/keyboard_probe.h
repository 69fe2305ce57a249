// The on-screen keyboard as a walk over it needs it: shown, its layout arrived (the keyboard reads its
// list of layouts off the GUI thread, so this takes a while under load) and the highlight on a key.
// Walks wait on these with bounded QTRY waits instead of on time.
#pragma once

#include <QGuiApplication>
#include <QInputMethod>
#include <QQuickItem>
#include <QQuickWindow>

namespace keyboardprobe {

inline QQuickItem *findItem(QQuickItem *at, const QString &name)
{
    if (!at)
        return nullptr;
    if (at->objectName() == name)
        return at;
    const QList<QQuickItem *> children = at->childItems();
    for (QQuickItem *c : children)
        if (QQuickItem *hit = findItem(c, name))
            return hit;
    return nullptr;
}

// The highlight's driver beside the keyboard.
inline QObject *keysOf(QQuickWindow *window)
{
    QQuickItem *panel = findItem(window->contentItem(), QStringLiteral("inputPanel"));
    QQuickItem *host = panel ? panel->parentItem() : nullptr;
    return host ? host->findChild<QObject *>(QStringLiteral("inputPanelKeys")) : nullptr;
}

// The text of the highlighted key ("" while no key is highlighted).
inline QString highlighted(QQuickWindow *window)
{
    QObject *keys = keysOf(window);
    auto *key = keys ? keys->property("current").value<QQuickItem *>() : nullptr;
    return key ? key->property("text").toString() : QString();
}

// Shown, laid out and highlighting the given key.
inline bool readyOn(QQuickWindow *window, const QString &key)
{
    return QGuiApplication::inputMethod()->isVisible() && highlighted(window) == key;
}

}  // namespace keyboardprobe
