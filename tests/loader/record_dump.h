// Records as lines of text, so that two builds of a part compare field by field.
#pragma once

#include "core/catalog/records.h"

#include <QStringList>

inline QStringList dumpPart(const CatalogPart &p)
{
    QStringList out;
    const QChar s = u'|';
    if (p.live)
        for (const LiveStream &x : *p.live)
            out << (x.id + s + x.name + s + x.categoryId + s + x.number + s + x.icon + s + x.epgChannelId + s
                    + QString::number(x.hasArchive) + s + QString::number(x.archiveDays) + s + x.foldedName);
    if (p.vod)
        for (const VodItem &x : *p.vod)
            out << (x.id + s + x.name + s + x.categoryId + s + x.icon + s + x.rating + s + x.containerExtension + s
                    + QString::number(x.added) + s + x.cast + s + x.director + s + x.tmdbId + s
                    + QString::number(x.year) + s + x.titleKey + s + x.foldedName + s + x.foldedCredits);
    if (p.series)
        for (const SeriesItem &x : *p.series)
            out << (x.id + s + x.name + s + x.categoryId + s + x.cover + s + QString::number(x.lastModified) + s
                    + QString::number(x.added) + s + x.rating + s + x.plot + s + x.cast + s + x.director + s
                    + x.backdrop + s + x.tmdbId + s + QString::number(x.year) + s + x.titleKey + s + x.foldedName
                    + s + x.foldedCredits);
    if (p.cats)
        for (const Category &x : *p.cats)
            out << (x.id + s + x.name);
    return out;
}
