// What a details page is opened with (Nav.openMovie / Nav.openSeries): the title's id and what the page
// shows before it has found the whole record in the open catalog. Every screen that opens a details page
// makes its argument here, so the pages read one shape.
//   movie:  {id, name, icon, categoryId}
//   series: {id, name, cover, categoryId}
#pragma once

#include "core/catalog/records.h"

#include <QVariantMap>

QVariantMap movieArg(const VodItem &movie);
QVariantMap seriesArg(const SeriesItem &series);
