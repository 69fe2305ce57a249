// Stand-in pages for the tests of a screen that opens others: each kind's page (Nav::setPage) becomes a
// focus scope named "stub-<kind>" holding the page's one property, so a test reads what it was opened with.
#pragma once

#include "ui/nav/nav_ops.h"

#include <QList>
#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>

struct PageStubs
{
    // The component's error, or "" once the kind opens the stand-in.
    QString add(QQmlEngine *engine, const char *kind, const char *property)
    {
        auto c = std::make_shared<QQmlComponent>(engine);
        c->setData(QStringLiteral("import QtQuick\nFocusScope { objectName: \"stub-%1\"; property var %2 }")
                       .arg(QLatin1String(kind), QLatin1String(property))
                       .toUtf8(),
                   QUrl(QStringLiteral("qrc:/stub_%1.qml").arg(QLatin1String(kind))));
        if (!c->isReady())
            return c->errorString();
        Nav::instance()->setPage(QLatin1String(kind), c.get());
        held.append(c);
        return {};
    }
    QList<std::shared_ptr<QQmlComponent>> held;
};
