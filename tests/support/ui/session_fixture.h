// The session a screen's test stands on: a log, preferences in memory and a session with no lists
// directory and no server; the test gives it its catalog. With `timed`, the log and the session read the
// fixture's manual clock.
//
//   struct Fixture : SessionFixture { Fixture() : SessionFixture(SessionFixture::timed) {} ... };
#pragma once

#include "app/prefs/app_prefs.h"
#include "app/prefs/key_value_store.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/manual_clock.h"

#include <memory>

struct SessionFixture
{
    enum Time { untimed, timed };

    ManualClock clock;
    AppPrefs prefs{std::make_unique<MemoryKeyValueStore>()};
    AppLog log;
    AppSession session;

    explicit SessionFixture(Time time = untimed, SessionOptions options = {})
        : log(time == timed ? static_cast<Clock *>(&clock) : Clock::system()),
          session(QString(), log, PlatformInfo(), prefs, _withClock(time, std::move(options)))
    {
    }

private:
    SessionOptions _withClock(Time time, SessionOptions options)
    {
        if (time == timed && !options.clock)
            options.clock = &clock;
        return options;
    }
};

struct TimedSessionFixture : SessionFixture
{
    TimedSessionFixture() : SessionFixture(timed) {}
};
