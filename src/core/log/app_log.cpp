/*
 * Turns failures into short counted events, holds a bounded list of them, and moves that list to a
 * stored text and to upload batches. add and addError lead to _record on the log's own thread,
 * where text is scrubbed and clipped before it is compared, counted or saved. Until attach
 * supplies a save function, events stay in memory; attach then places the stored events before
 * them. take removes a batch and saves the rest before sendErrorBatch posts it, so a failed post
 * is not repeated. The list and the dirty flag have no lock and rely on that one thread.
 */
#include "core/log/app_log.h"

#include "core/log/error_hooks.h"
#include "core/threads/handoff.h"

#include <QMetaObject>
#include <QThread>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace {

// Set while this thread records: a failure reported from inside the recording (a toolkit warning, say)
// is dropped instead of recursing.
thread_local bool t_recording = false;

// Clears the flag even when recording throws. It does not restore an earlier value, so it must not
// be nested; add tests the flag before creating one.
struct RecordingGuard
{
    RecordingGuard() { t_recording = true; }
    ~RecordingGuard() { t_recording = false; }
};

QString demangled(const char *name)
{
    if (!name)
        return QStringLiteral("unknown exception");
    int status = 0;
    char *d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // The raw name stands in when demangling fails. The buffer comes from malloc, hence the free,
    // which accepts null.
    QString out = QString::fromUtf8(status == 0 && d ? d : name);
    std::free(d);
    return out;
}

QString textOf(const std::exception &e)
{
    const char *w = e.what();
    QString t = w ? QString::fromUtf8(w) : QString();
    // typeid on a polymorphic reference gives the class that was thrown, not std::exception, so a
    // failure with an empty message is still named.
    if (t.isEmpty())
        t = demangled(typeid(e).name());
    return t;
}

}  // namespace

// --- AppLogEvent ---------------------------------------------------------------------------------------

bool AppLogEvent::isKind(QStringView kind)
{
    return kind == uncaughtKind() || kind == nativeKind() || kind == playerKind() || kind == loadKind();
}

JsonObject AppLogEvent::toJson() const
{
    JsonObject o;
    o.insert(QStringLiteral("kind"), kind);
    o.insert(QStringLiteral("msg"), msg);
    o.insert(QStringLiteral("where"), where);
    o.insert(QStringLiteral("count"), count);
    o.insert(QStringLiteral("at"), at);
    return o;
}

std::optional<AppLogEvent> AppLogEvent::_fromJson(const JsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const JsonValue &kind = value[u"kind"];
    const JsonValue &msg = value[u"msg"];
    const JsonValue &where = value[u"where"];
    const JsonValue &count = value[u"count"];
    const JsonValue &at = value[u"at"];
    // A count of 0 or less is refused because _merge adds counts and would lower a total.
    if (!kind.isString() || !isKind(kind.toString()) || !msg.isString() || !where.isString() || !count.isInt() ||
        count.toInt() <= 0 || !at.isInt())
        return std::nullopt;
    AppLogEvent e;
    e.kind = kind.toString();
    e.msg = AppLog::_clip(msg.toString(), AppLog::msgLimit);
    e.where = AppLog::_clip(where.toString(), AppLog::whereLimit);
    e.count = count.toInt();
    e.at = at.toInt();
    return e;
}

// --- AppLog ----------------------------------------------------------------------------------------------

AppLog::AppLog(Clock *clock, QObject *parent) : QObject(parent), _clock(clock ? clock : Clock::system()) {}

// The hooks hold a plain pointer to this log, so they must let go before its members are
// destroyed.
AppLog::~AppLog() { errorhooks::forget(this); }

void AppLog::add(const QString &kind, const QString &msg, const QString &where, const QString &stack)
{
    if (t_recording)
        return;
    try {
        if (QThread::currentThread() != thread()) {
            // The log belongs to the GUI thread: another thread's record waits for it there.
            handoff::post(this, [this, kind, msg, where, stack] { add(kind, msg, where, stack); });
            return;
        }
        // Covers the scrub source, the clock and the save function too, as _record calls them:
        // what they report on this thread is dropped.
        RecordingGuard guard;
        _record(kind, msg, where, stack);
    } catch (...) {
        // The event is lost; recording never fails its caller.
    }
}

void AppLog::addError(const std::exception &error, const QString &stack)
{
    if (t_recording)
        return;
    try {
        const bool native = dynamic_cast<const NativeCallFailure *>(&error) != nullptr;
        addError(textOf(error), stack, native);
    } catch (...) {
    }
}

void AppLog::addError(std::exception_ptr error, const QString &stack)
{
    if (t_recording || !error)
        return;
    try {
        bool native = false;
        const QString text = failureText(error, &native);
        addError(text, stack, native);
    } catch (...) {
    }
}

void AppLog::addError(const QString &text, const QString &stack, bool native)
{
    add(native ? AppLogEvent::nativeKind() : AppLogEvent::uncaughtKind(), text, QString(), stack);
}

void AppLog::_record(QString kind, QString msg, QString where, QString stack)
{
    if (!AppLogEvent::isKind(kind))
        kind = AppLogEvent::uncaughtKind();
    // Cleaning comes before clipping: a credential cut in two at unit 300 would no longer match
    // its pattern, and its first part would stay.
    msg = _clip(clean(msg), msgLimit);
    if (where.isEmpty())
        where = whereFrom(stack);
    where = _clip(clean(where), whereLimit);

    AppLogEvent e{kind, msg, where, 0, 1};
    // Equality is tested on cleaned, clipped text and before the size check: with 30 events held,
    // a repeat still counts while a new event is dropped.
    for (AppLogEvent &held : _events) {
        if (held.sameAs(e)) {
            ++held.count;
            // A repeat just marks the queue, so a failure in a loop does not save every time;
            // persist writes the count later.
            _dirty = true;
            return;
        }
    }
    if (_events.size() >= maxEvents)
        return;
    e.at = _clock->wallSeconds();
    _events.append(e);
    _write();
}

// Adds counts, so a stored 3 and a fresh 2 give 5, and keeps the time of the event merged first.
void AppLog::_merge(const AppLogEvent &event)
{
    for (AppLogEvent &held : _events) {
        if (held.sameAs(event)) {
            held.count += event.count;
            return;
        }
    }
    if (_events.size() < maxEvents)
        _events.append(event);
}

QString AppLog::_queueText() const
{
    if (_events.isEmpty())
        return {};
    JsonArray a;
    a.reserve(_events.size());
    for (const AppLogEvent &e : _events)
        a.append(JsonValue(e.toJson()));
    return QString::fromUtf8(JsonValue(std::move(a)).toJson());
}

void AppLog::_write()
{
    _dirty = false;
    if (!_save)
        return;
    try {
        _save(_queueText());
    } catch (...) {
        // A failed save leaves the log in memory as it is.
    }
}

void AppLog::attach(std::function<void(const QString &)> save, const QString &stored)
{
    try {
        const bool recordedBefore = !_events.isEmpty();
        // Stored events are merged first, so they keep their earlier times and their places when
        // the list reaches its limit.
        QList<AppLogEvent> earlier = std::move(_events);
        _events.clear();
        if (!stored.isEmpty()) {
            const std::optional<JsonValue> v = JsonValue::parse(stored.toUtf8());
            if (v && v->isArray()) {
                for (const JsonValue &element : v->toArray()) {
                    if (const auto e = AppLogEvent::_fromJson(element))
                        _merge(*e);
                }
            }
        }
        for (const AppLogEvent &e : earlier)
            _merge(e);
        _save = std::move(save);
        // Stored text is written back even when none of it could be read, which replaces it with
        // the current queue.
        if (recordedBefore || !stored.isEmpty())
            _write();
    } catch (...) {
    }
}

void AppLog::attach(const AppLogStore &store)
{
    QString stored;
    try {
        if (store.read)
            stored = store.read();
    } catch (...) {
        stored.clear();
    }
    _flush = store.flush;
    attach(store.write, stored);
}

void AppLog::persist()
{
    if (_dirty)
        _write();
}

void AppLog::persistNow()
{
    persist();
    try {
        // Runs even when persist had nothing to write, since an earlier save may still be pending.
        if (_flush)
            _flush();
    } catch (...) {
    }
}

QList<AppLogEvent> AppLog::take(qint64 gapMs)
{
    if (_events.isEmpty())
        return {};
    // Monotonic: a wall clock set back must not hold the uploads for the size of the jump.
    const qint64 now = _clock->monotonicMs();
    // With a gap of 900000 and a take at 1000000, a call at 1500000 gets nothing and one at
    // 1900000 gets a batch. An empty log returned earlier, so it does not start a gap.
    if (_lastTakeMono && now - *_lastTakeMono < gapMs)
        return {};
    _lastTakeMono = now;
    const qsizetype n = std::min<qsizetype>(batchSize, _events.size());
    QList<AppLogEvent> batch = _events.mid(0, n);
    _events.remove(0, n);
    _write();
    return batch;
}

void AppLog::setScrubSource(ScrubSource source) { _scrub = std::move(source); }

// --- Free functions ------------------------------------------------------------------------------------

QString failureText(std::exception_ptr error, bool *native)
{
    if (native)
        *native = false;
    if (!error)
        return {};
    try {
        // Rethrowing is how the type behind an exception_ptr is found. NativeCallFailure must be
        // caught before std::exception, its base, or native would stay false.
        std::rethrow_exception(error);
    } catch (const NativeCallFailure &e) {
        if (native)
            *native = true;
        return textOf(e);
    } catch (const std::exception &e) {
        return textOf(e);
    } catch (const QString &s) {
        return s;
    } catch (const char *s) {
        return s ? QString::fromUtf8(s) : QStringLiteral("unknown exception");
    } catch (...) {
        // A thrown int has the type name "i", which becomes "int"; a failure without type
        // information becomes "unknown exception".
        return demangled(abi::__cxa_current_exception_type() ? abi::__cxa_current_exception_type()->name() : nullptr);
    }
}

QString playErrorLog(const QString &lastError, std::optional<bool> online, const QString &reason)
{
    const QString state = !online ? QStringLiteral("unknown")
                                  : (*online ? QStringLiteral("unavailable") : QStringLiteral("offline"));
    QString out = QStringLiteral("play_error ") + state + QStringLiteral(" (") + reason + QLatin1Char(')');
    if (!lastError.isEmpty())
        out += QStringLiteral(": ") + lastError;
    return out;
}

QString appLogUploadPath() { return QStringLiteral("/app_log"); }

JsonObject appLogUploadBody(const QList<AppLogEvent> &batch)
{
    JsonArray events;
    events.reserve(batch.size());
    for (const AppLogEvent &e : batch)
        events.append(JsonValue(e.toJson()));
    JsonObject body;
    body.insert(QStringLiteral("events"), JsonValue(std::move(events)));
    return body;
}

int sendErrorBatch(AppLog &log, const QString &mac, bool hasLastGood, const AppLogPost &post, qint64 gapMs)
{
    // Tested before take, because events taken without a destination would be lost.
    if (mac.isEmpty() || !hasLastGood)
        return 0;
    const QList<AppLogEvent> batch = log.take(gapMs);
    if (batch.isEmpty())
        return 0;
    try {
        if (post)
            post(appLogUploadPath(), appLogUploadBody(batch));
    } catch (...) {
        // The batch is gone either way: an upload is tried once.
    }
    return int(batch.size());
}
