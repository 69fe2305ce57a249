// What a details page is opened with (Nav.openMovie / Nav.openSeries): the title's id and what the page
// shows before it has found the whole record in the open catalog. Every screen that opens a details page
// makes it here from its record, and it travels unchanged from the card to the page.
#pragma once

#include "core/catalog/records.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

struct TitleRef
{
    Q_GADGET
    QML_VALUE_TYPE(titleRef)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString image MEMBER image)
    Q_PROPERTY(QString categoryId MEMBER categoryId)

public:
    QString kind;  // "movie" or "series"
    QString id;
    QString name;
    QString image;  // a movie's icon, a series' cover
    QString categoryId;

    static TitleRef of(const VodItem &movie);
    static TitleRef of(const SeriesItem &series);
    // The record the page shows until the catalog's own is found (the name trimmed, its title key made).
    VodItem movie() const;
    SeriesItem series() const;

    // A reference carried in a QVariant: the value itself, or (from QML) an object or map of its fields
    // ({id, name, icon or cover or image, categoryId}).
    static std::optional<TitleRef> fromVariant(const QVariant &value, const QString &kind);

    bool operator==(const TitleRef &) const = default;
};

Q_DECLARE_METATYPE(TitleRef)
