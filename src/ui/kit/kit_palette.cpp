/*
 * Makes translucent variants of the base colours and adapts the C++ text-style builder to QML,
 * where the optional arguments arrive as a map. The one object only gives QML access to these
 * static functions and colours.
 */
#include "ui/kit/kit_palette.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace tavlo::ui {

QColor C::b(qreal opacity)
{
    QColor c = QColor::fromRgba(Bg);
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

QColor C::w(qreal opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

QColor C::k(qreal opacity)
{
    QColor c(Qt::black);
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

TextStyle C::t(qreal size, const QVariantMap &named)
{
    // An absent key leaves the default of TextStyleArgs in place.
    TextStyleArgs a;
    if (auto it = named.find(QStringLiteral("color")); it != named.end() && it->isValid())
        a.color = it->value<QColor>();
    if (auto it = named.find(QStringLiteral("height")); it != named.end() && !it->isNull())
        a.height = it->toReal();
    if (auto it = named.find(QStringLiteral("spacing")); it != named.end() && !it->isNull())
        a.spacing = it->toReal();
    if (auto it = named.find(QStringLiteral("tabular")); it != named.end())
        a.tabular = it->toBool();
    if (auto it = named.find(QStringLiteral("w")); it != named.end() && !it->isNull())
        a.w = it->toInt();
    return tavlo::ui::t(size, a);
}

C *C::create(QQmlEngine *, QJSEngine *)
{
    // Fonts are loaded before QML gets the palette, and so before it can ask it for a style.
    loadFonts();
    static C *palette = new C;
    // The same palette is returned on each call, so no engine may delete it.
    QJSEngine::setObjectOwnership(palette, QJSEngine::CppOwnership);
    return palette;
}

}  // namespace tavlo::ui
