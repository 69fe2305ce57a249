// Routes failures that nobody caught into the event log: the toolkit's messages (script runtime errors,
// critical and fatal messages), exceptions that escape event delivery, and std::terminate. Every hook
// passes on to the handler installed before it; recording never throws and never re-enters.
#pragma once

#include <QString>
#include <exception>
#include <functional>

class AppLog;

// Installs the message handler and the terminate handler (once per process; both chain to the previous
// ones) and makes log their target. Calling it again only moves the target to the new log. A record made
// on another thread is queued to the log's thread; fatal reports wait for it there, briefly.
void installErrorHooks(AppLog *log);

// Runs body with log as the target of every failure that escapes it: such a failure is recorded and
// echoed to the debug output as "Unhandled Exception: " + its text + a line break + the stack. Returns
// false when body threw.
bool guardErrors(AppLog *log, const std::function<void()> &body);

// For the host application's notify(): records an exception that escaped event delivery, as guardErrors
// does. The caller returns false for the event.
void recordUncaught(std::exception_ptr error);

// The current stack in this runtime's notation: "#<n> <symbol> (<module>)" for a resolved frame,
// "#<n> virt <offset> <module>" for a frame without a symbol (after a "build <id>" line). skip drops
// that many of the innermost frames beyond captureStack itself.
QString captureStack(int skip = 0);

namespace errorhooks {
// The log is going away: the hooks stop recording into it.
void forget(AppLog *log);
// The stack of a failure being terminated on: the frames beyond the throw, when it can be found.
QString stackAfterThrow();
}  // namespace errorhooks
