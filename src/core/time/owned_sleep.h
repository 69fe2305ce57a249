// A sleep that belongs to an object: it ends after ms, or at once when its owner goes away first, so
// that no coroutine frame stays suspended on a timer nobody will fire. The awaiting code then finds its
// owner gone, as after any wait, and ends. The clock must outlive the owner.
#pragma once

#include "core/time/clock.h"

QCoro::Task<void> sleepOwned(Clock *clock, qint64 ms, QObject *owner);
