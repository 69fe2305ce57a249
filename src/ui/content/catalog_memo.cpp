#include "ui/content/catalog_memo.h"

namespace {
int jobs = 0;
}

CatalogMemoHub *CatalogMemoHub::of(QObject *catalog)
{
    if (!catalog)
        return nullptr;
    if (auto *hub = catalog->findChild<CatalogMemoHub *>(QString(), Qt::FindDirectChildrenOnly))
        return hub;
    return new CatalogMemoHub(catalog);
}

int CatalogMemoHub::jobsStarted() { return jobs; }

void CatalogMemoHub::_countJob() { ++jobs; }

QThreadPool &CatalogMemoHub::pool()
{
    // A pool of its own, so a test can hold its jobs back without holding back Qt's.
    static QThreadPool own;
    return own;
}
