// What the screens make off the GUI thread (the catalog's memos, the live grouping, the details parse)
// landed, so that a test sees the page as it stands once they did. Bounded: a landing may start the next
// job, so it goes round until nothing is left or the rounds run out.
#pragma once

#include "ui/content/catalog_memo.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace offthread {

inline void settle()
{
    for (int round = 0; round < 20; ++round) {
        const int jobs = CatalogMemoHub::jobsStarted();
        CatalogMemoHub::pool().waitForDone(10000);
        QThreadPool::globalInstance()->waitForDone(10000);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (jobs == CatalogMemoHub::jobsStarted() && CatalogMemoHub::pool().activeThreadCount() == 0 &&
            QThreadPool::globalInstance()->activeThreadCount() == 0 && round > 1)
            return;
    }
}

}  // namespace offthread
