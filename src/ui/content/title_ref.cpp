/*
 * Converts between catalog records, the small title reference and the values QML passes for one. A
 * record rebuilt from a reference holds just the four carried fields and a title key.
 */
#include "ui/content/title_ref.h"

#include "core/catalog/titles.h"

#include <QJSValue>
#include <QVariantMap>

TitleRef TitleRef::of(const VodItem &m) { return {QStringLiteral("movie"), m.id, m.name, m.icon, m.categoryId}; }

TitleRef TitleRef::of(const SeriesItem &s) { return {QStringLiteral("series"), s.id, s.name, s.cover, s.categoryId}; }

VodItem TitleRef::movie() const
{
    VodItem v;
    v.id = id;
    v.name = name.trimmed();
    v.icon = image;
    v.categoryId = categoryId;
    // Must follow the line that sets v.name, as the key is made from the trimmed name.
    v.titleKey = titleKey(v.name);
    return v;
}

SeriesItem TitleRef::series() const
{
    SeriesItem v;
    v.id = id;
    v.name = name.trimmed();
    v.cover = image;
    v.categoryId = categoryId;
    v.titleKey = titleKey(v.name);
    return v;
}

std::optional<TitleRef> TitleRef::fromVariant(const QVariant &value, const QString &kind)
{
    // A ready reference keeps its own kind; the kind argument is used only for a map.
    if (value.metaType() == QMetaType::fromType<TitleRef>())
        return value.value<TitleRef>();
    QVariant plain = value;
    if (plain.metaType() == QMetaType::fromType<QJSValue>())
        plain = plain.value<QJSValue>().toVariant();
    // Unwrapping a JS value can uncover a reference, so the type is tested again before the map
    // conversion.
    if (plain.metaType() == QMetaType::fromType<TitleRef>())
        return plain.value<TitleRef>();
    if (!plain.canConvert<QVariantMap>())
        return std::nullopt;
    const QVariantMap m = plain.toMap();
    if (m.isEmpty())
        return std::nullopt;
    auto text = [&](const char *name) { return m.value(QLatin1String(name)).toString(); };
    TitleRef r;
    r.kind = kind;
    r.id = text("id");
    r.name = text("name");
    // An image field wins whenever it is present, even if empty.
    r.image = m.contains(QStringLiteral("image")) ? text("image")
              : kind == QLatin1String("series")   ? text("cover")
                                                  : text("icon");
    r.categoryId = text("categoryId");
    return r;
}
