// A panel request with a cap on the whole call, retries included.
#pragma once

#include "core/panel/panel_client.h"

#include <QCoroTask>
#include <QString>

class Clock;

// *timedOut (when given) tells whether the cap ended it; the answer is then a failed one.
QCoro::Task<PanelResponse> postCapped(PanelClient &panel, Clock *clock, QString path, PanelPostOptions options, qint64 capMs,
                                      bool *timedOut);
