// A test's look into a Qt Quick scene: who holds the focus, and items by name. Header only: the tests that
// include it link Qt Quick.
#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

namespace QuickItems {

// The name of the nearest named item that holds the focus, or "".
inline QString focusName(const QQuickWindow &window)
{
    QQuickItem *f = window.activeFocusItem();
    while (f && f->objectName().isEmpty())
        f = f->parentItem();
    return f ? f->objectName() : QString();
}

// As focusName, with a text field named by its field (the kit's search field holds a "searchInput").
inline QString focusControlName(const QQuickWindow &window)
{
    QQuickItem *f = window.activeFocusItem();
    if (f && f->objectName() == QLatin1String("searchInput") && f->parentItem())
        return f->parentItem()->objectName();
    return focusName(window);
}

// The first visible item of that name at or below at, in the visual tree (delegates and repeated items
// are not object children).
inline QQuickItem *findVisible(QQuickItem *at, const QString &name)
{
    if (!at || (at->objectName() == name && at->isVisible()))
        return at;
    const QList<QQuickItem *> children = at->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *hit = findVisible(child, name))
            return hit;
    return nullptr;
}

}  // namespace QuickItems
