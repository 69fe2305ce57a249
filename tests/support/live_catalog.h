// A catalog holding only the live part and its categories, as the live screens read it. Header only: the
// tests that include it link the catalog.
#pragma once

#include "core/catalog/records.h"

#include <memory>

inline std::shared_ptr<Catalog> liveCatalog(QList<LiveStream> streams, QList<Category> categories)
{
    auto catalog = std::make_shared<Catalog>();
    CatalogPart live;
    live.name = QStringLiteral("live");
    live.live = shareList(std::move(streams));
    catalog->set(live);
    CatalogPart cats;
    cats.name = QStringLiteral("live_cats");
    cats.cats = shareList(std::move(categories));
    catalog->set(cats);
    return catalog;
}
