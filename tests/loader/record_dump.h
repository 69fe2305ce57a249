// Records as lines of text, so that two builds of a part compare field by field.
#pragma once

#include "core/catalog/records.h"

#include <QStringList>

// The fields of a record joined into one new line. Joined, never appended to: the texts are slices of a
// catalog's large text blocks, and a slice that is written to detaches into a copy as large as its
// offset in the block, which turns a dump of a catalog into gigabytes of copies.
inline QString dumpLine(const QStringList &fields) { return fields.join(u'|'); }

inline QStringList dumpPart(const CatalogPart &p)
{
    QStringList out;
    const auto n = [](auto v) { return QString::number(v); };
    if (p.live)
        for (const LiveStream &x : *p.live)
            out << dumpLine({x.id, x.name, x.categoryId, x.number, x.icon, x.epgChannelId, n(x.hasArchive), n(x.archiveDays),
                             x.foldedName});
    if (p.vod)
        for (const VodItem &x : *p.vod)
            out << dumpLine({x.id, x.name, x.categoryId, x.icon, x.rating, x.containerExtension, n(x.added), x.cast,
                             x.director, x.tmdbId, n(x.year), x.titleKey, x.foldedName, x.foldedCredits});
    if (p.series)
        for (const SeriesItem &x : *p.series)
            out << dumpLine({x.id, x.name, x.categoryId, x.cover, n(x.lastModified), n(x.added), x.rating, x.plot, x.cast,
                             x.director, x.backdrop, x.tmdbId, n(x.year), x.titleKey, x.foldedName, x.foldedCredits});
    if (p.cats)
        for (const Category &x : *p.cats)
            out << dumpLine({x.id, x.name});
    return out;
}
