// The six catalog parts as a closed set, with their wire names, and the one accessor from a part to the
// catalog's list of it. The names stay the texts of the cache files, the loader's sets and the steps.
#pragma once

#include "core/catalog/records.h"

#include <QStringView>
#include <array>
#include <optional>

enum class PartKind { live, liveCats, vodCats, seriesCats, vod, series };

// In the order of catalogParts().
inline constexpr std::array<PartKind, 6> allPartKinds{PartKind::live,       PartKind::liveCats, PartKind::vodCats,
                                                      PartKind::seriesCats, PartKind::vod,      PartKind::series};

inline QString partName(PartKind kind) { return catalogParts().at(int(kind)); }

inline std::optional<PartKind> partKind(QStringView name)
{
    const QStringList &names = catalogParts();
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i) == name)
            return PartKind(i);
    return std::nullopt;
}

// The catalog's current list of that part, as a part record (the other lists empty).
inline CatalogPart partOf(const Catalog &c, PartKind kind)
{
    CatalogPart p;
    p.name = partName(kind);
    switch (kind) {
    case PartKind::live: p.live = c.live(); break;
    case PartKind::liveCats: p.cats = c.liveCats(); break;
    case PartKind::vodCats: p.cats = c.vodCats(); break;
    case PartKind::seriesCats: p.cats = c.seriesCats(); break;
    // The search columns travel with their list, so they never go stale or get freed on the GUI thread.
    case PartKind::vod:
        p.vod = c.vod();
        p.text = c.vodText();
        break;
    case PartKind::series:
        p.series = c.series();
        p.text = c.seriesText();
        break;
    }
    return p;
}
