// Update offers: the offer record from the panel's "/app_update" answer, version rules, the due and
// snooze tests, and the fallback origins of the package. Self-update is not supported on this platform:
// the session's check answers disabled before anything else, and the periodic check is never armed.
#pragma once

#include "core/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct AppUpdate
{
    QString version;  // 1 to 4 dot-separated decimal numbers
    bool required = false;
    QString notes;
    QString url;  // an absolute http(s) URL of the package, or ""
    QString path;  // a path beginning "/" joined to the panel's origins, or ""
    QString sha256;  // 64 lower-case hexadecimal digits
    qint64 size = 0;  // bytes, above 0
    QString abi;

    // The offer of a panel answer's "update" member, or nullopt when it is malformed.
    static std::optional<AppUpdate> fromJson(const JsonValue &value);
    bool operator==(const AppUpdate &o) const = default;
};

enum class UpdateCheckResult { available, noOffer, failed, unsupported, disabled, deferred, busy };

namespace update {
constexpr qint64 dueAfterMs = 6ll * 3600 * 1000;
constexpr qint64 snoozeMs = 24ll * 3600 * 1000;
constexpr qint64 periodicCheckMs = 1800ll * 1000;
constexpr int checkTimeoutMs = 10000;
QString checkPath();  // "/app_update"

// Whether this platform installs downloaded packages. It does not: the check answers disabled.
constexpr bool selfUpdateSupported() { return false; }

// The parts of a version text (trimmed; 1 to 4 dot-separated ASCII decimal numbers), or nullopt: not of
// that form, or a part too long for 64 bits.
std::optional<QList<qint64>> _parts(QStringView version);
// The first difference over 4 positions decides; a missing part counts as 0.
int _compareParts(const QList<qint64> &a, const QList<qint64> &b);

// The steps of the check before any request: nullopt means ask the panel. On this platform: disabled.
std::optional<UpdateCheckResult> checkGate(bool checking, bool foreground, bool userInitiated, qint64 nowMs,
                                           qint64 lastCheckMs);
// The request's extra fields: "abi" when known, and "lang".
JsonObject checkFields(const QString &abi, const QString &lang);

// What the panel's answer to the check means.
struct CheckAnswer
{
    UpdateCheckResult result = UpdateCheckResult::failed;
    bool reached = false;  // the answer was usable: the last check time moves, the holder takes publish
    std::optional<AppUpdate> publish;
};
CheckAnswer readCheckAnswer(bool notFound, bool failed, const JsonValue &body, bool userInitiated,
                            const QString &snoozedVersion, qint64 snoozedAtMs, qint64 nowMs);

// The origins the package may come from: the bases walked once round from the last good one, each as
// scheme "://" host [":" port], without repeats.
QStringList fallbackOrigins(const QStringList &bases, std::optional<int> lastGood);
}  // namespace update

// The offered version against the running one: -1, 0 or 1. A text that is not a version counts as "0".
int compareVersions(QStringView version);
// A version that is newer than the running one.
bool isNewerVersion(QStringView version);
// The newer offer of a panel answer: status "ok", a valid "update", newer than the running version.
std::optional<AppUpdate> offerFrom(const JsonValue &body);
// An automatic check is due: the clock went back, or 6 hours passed since the last one.
bool dueCheck(qint64 nowMs, qint64 lastMs);
// The offer of this version was put off less than 24 hours ago.
bool snoozed(const QString &version, const QString &snoozedVersion, qint64 snoozedAtMs, qint64 nowMs);
