// The application's own error journal: short, scrubbed events, repeats counted, at most 30 held, kept in
// the preferences across restarts and handed out in batches of at most 10 for the upload to the panel.
// Nothing here ever throws to its caller.
#pragma once

#include "core/json/json.h"
#include "core/time/clock.h"

#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

struct AppLogEvent
{
    QString kind;
    QString msg;  // scrubbed, at most 300 UTF-16 units
    QString where;  // scrubbed, at most 160 UTF-16 units
    qint64 at = 0;  // first occurrence, whole seconds since the epoch
    qint64 count = 1;  // occurrences, at least 1

    // The kind of every uncaught failure that is not a native one.
    static QString uncaughtKind() { return QStringLiteral("app_error"); }
    static QString nativeKind() { return QStringLiteral("native_error"); }
    static QString playerKind() { return QStringLiteral("player_error"); }
    static QString loadKind() { return QStringLiteral("load_error"); }
    static bool isKind(QStringView kind);

    // The same event: kind, msg and where all equal.
    bool sameAs(const AppLogEvent &o) const { return kind == o.kind && msg == o.msg && where == o.where; }

    // {"kind", "msg", "where", "count", "at"} in that order: the queue's and the upload's element.
    JsonObject toJson() const;
    // A stored element: a known kind, text msg and where (clipped again, not scrubbed again), an integer
    // count above 0 and an integer at. Anything else gives nullopt.
    static std::optional<AppLogEvent> _fromJson(const JsonValue &value);
};

// What must never leave the device: the device address and the open list's credentials ("" when unknown).
struct ScrubValues
{
    QString mac;
    QString password;
    QString user;
    bool operator==(const ScrubValues &o) const = default;
};
using ScrubSource = std::function<ScrubValues()>;

// Where the queue is kept: one text value (the preference "app_log_queue"; writing "" removes it).
struct AppLogStore
{
    std::function<QString()> read;
    std::function<void(const QString &)> write;
    // Optional: pushes pending writes to disk at once; used only when the process is about to die.
    std::function<void()> flush;
};

// The store over the preferences (anything with errorQueue(), setErrorQueue(text) and flush()); the
// preferences must outlive the log.
template <typename Prefs>
AppLogStore appLogStoreOf(Prefs &prefs)
{
    return AppLogStore{[&prefs] { return prefs.errorQueue(); }, [&prefs](const QString &text) { prefs.setErrorQueue(text); },
                       [&prefs] { prefs.flush(); }};
}

// A failed call into native code (a platform channel that failed or has no native side): logged as
// "native_error" when it reaches AppLog::addError.
class NativeCallFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class AppLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxEvents = 30;
    static constexpr int batchSize = 10;
    static constexpr int msgLimit = 300;
    static constexpr int whereLimit = 160;
    // Longer texts are cut to this many units before any pattern runs: bounded work on the GUI thread,
    // and no pattern gives up half way on a huge text.
    static constexpr int scanLimit = 16384;
    static constexpr qint64 uploadGapMs = 900'000;
    static constexpr qint64 backgroundGapMs = 60'000;
    static constexpr int uploadTimeoutMs = 10'000;

    explicit AppLog(Clock *clock = Clock::system(), QObject *parent = nullptr);
    ~AppLog() override;

    // Records one event. A kind outside the four is logged as the uncaught-failure kind; the stack is read
    // for a place only when where is empty. Safe from any thread: other threads' records are queued to
    // the log's thread. Never throws, never re-enters (a record made while recording is dropped).
    void add(const QString &kind, const QString &msg, const QString &where = {}, const QString &stack = {});
    // A caught failure: its text (or its type's name when it has none), "native_error" for a
    // NativeCallFailure, else the uncaught-failure kind; the place comes from the stack.
    void addError(const std::exception &error, const QString &stack = {});
    void addError(std::exception_ptr error, const QString &stack = {});
    void addError(const QString &text, const QString &stack, bool native = false);

    // The session: the stored queue text and the function that saves it. Events recorded before are
    // merged after the stored ones.
    void attach(std::function<void(const QString &)> save, const QString &stored);
    void attach(const AppLogStore &store);
    // Saves the queue when a repeat was counted since the last save.
    void persist();
    // persist, then the store's flush when there is one (the process is about to end).
    void persistNow();
    // The next batch (at most 10, oldest first), removed from the log and saved; empty when nothing is
    // held, or when less than gapMs passed (monotonic) since a take that returned events.
    QList<AppLogEvent> take(qint64 gapMs = uploadGapMs);

    // The session's device address and open-list credentials; the scrubbing patterns follow its value.
    void setScrubSource(ScrubSource source);

    const QList<AppLogEvent> &events() const { return _events; }
    Clock *clock() const { return _clock; }

    // --- Text operations ------------------------------------------------------------------------------
    // Removes the device address, the credentials, URLs and credential pairs; white-space runs become one
    // blank and the ends are trimmed.
    QString clean(const QString &text);
    // At most n UTF-16 units; a surrogate pair is never split.
    static QString _clip(const QString &text, qsizetype n);
    // The device-address pattern, or nullopt unless the address has exactly 12 hexadecimal digits.
    static std::optional<QRegularExpression> _macForms(const QString &address);
    // The credential pattern over the user name and the password (in that order), or nullopt.
    static std::optional<QRegularExpression> _credForms(const QStringList &credentials);
    // The literal forms _credForms joins, longest first.
    static QStringList _credFormTexts(const QStringList &credentials);
    // A short place from a stack trace; "" for an empty stack.
    static QString whereFrom(const QString &stack);

private:
    // One run of the replacements and removals, white space squashed.
    QString _scrubPass(const QString &text) const;
    void _record(QString kind, QString msg, QString where, QString stack);
    void _merge(const AppLogEvent &event);
    void _write();
    QString _queueText() const;

    Clock *_clock;
    ScrubSource _scrub;
    QList<AppLogEvent> _events;
    std::optional<qint64> _lastTakeMono;
    std::function<void(const QString &)> _save;
    std::function<void()> _flush;
    bool _dirty = false;
    std::optional<ScrubValues> _lastScrub;
    std::optional<QRegularExpression> _macPattern;
    std::optional<QRegularExpression> _credPattern;
};

// The text of a failure: its message, or its type's name when it has none; native is set for a
// NativeCallFailure.
QString failureText(std::exception_ptr error, bool *native = nullptr);

// The message of a playback failure: "play_error " + "offline" | "unavailable" | "unknown" (the online
// check's false, true or no answer) + " (" + reason + ")", then ": " + the player's last error when any.
QString playErrorLog(const QString &lastError, std::optional<bool> online, const QString &reason);

// The upload call: the session posts {"events": [...]} to "/app_log" through the panel client (single
// base, pinned to the last good base, enveloped only, 10 s) and ignores the answer.
using AppLogPost = std::function<void(const QString &path, const JsonObject &extra)>;
QString appLogUploadPath();
// {"events": [the batch's events, in order]}
JsonObject appLogUploadBody(const QList<AppLogEvent> &batch);
// One upload: only with a known device address and a last good panel base; takes one batch (gap as for
// take) and hands it to post. The batch has left the log whatever the post does. Returns its size.
int sendErrorBatch(AppLog &log, const QString &mac, bool hasLastGood, const AppLogPost &post,
                   qint64 gapMs = AppLog::uploadGapMs);
