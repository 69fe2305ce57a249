/*
 * Feeds failures from the Qt message handler, the terminate handler and guardErrors or
 * recordUncaught into the AppLog that g_log points to, and builds the stack texts that go with
 * them. Ordinary reports call addError, which queues itself when made on another thread. Fatal
 * ones go through deliver, which makes the dying thread wait while the log's thread records and
 * saves. t_inHook keeps a hook's own messages out of the log, yet they still reach the previous
 * handler. With no log set, nothing is recorded and messages are just passed on.
 */
#include "core/log/error_hooks.h"

#include "core/log/app_log.h"

#include <QDebug>
#include <QMetaObject>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>
#include <memory>
#include <mutex>

namespace {

// Atomic because hooks can run on any thread. The pointer does not own the log; the log's
// destructor clears it through forget.
std::atomic<AppLog *> g_log{nullptr};
QtMessageHandler g_prevHandler = nullptr;
std::terminate_handler g_prevTerminate = nullptr;
std::once_flag g_installOnce;
// Set while this thread is inside a hook: whatever the hook itself causes is passed on, not recorded.
thread_local bool t_inHook = false;

// How long a dying thread waits for the log's thread to record and persist its last report.
constexpr int kFatalWaitMs = 2000;

// Resets to false instead of the former value, so each user tests t_inHook before creating one.
struct HookGuard
{
    HookGuard() { t_inHook = true; }
    ~HookGuard() { t_inHook = false; }
};

// Runs fn on the log's thread: at once when this is it, else queued; wait makes a dying thread hold on
// until it ran (bounded, since the log's thread may be the one that is stuck).
void deliver(AppLog *log, std::function<void()> fn, bool wait)
{
    // Queueing to the current thread and then waiting would block the very loop that has to run
    // fn, until the time is up.
    if (QThread::currentThread() == log->thread()) {
        fn();
        return;
    }
    // Shared, since the waiting thread may time out and leave before the queued call releases it.
    auto done = std::make_shared<QSemaphore>(0);
    QMetaObject::invokeMethod(
        log,
        [fn = std::move(fn), done] {
            // An exception must neither enter the event loop nor skip the release, which would
            // cost the waiter the full 2000 ms.
            try {
                fn();
            } catch (...) {
            }
            done->release();
        },
        Qt::QueuedConnection);
    if (wait)
        done->tryAcquire(1, kFatalWaitMs);
}

QString contextStack(const QMessageLogContext &ctx)
{
    if (!ctx.file || !*ctx.file)
        return {};
    QString s;
    if (ctx.function && *ctx.function)
        s = QString::fromUtf8(ctx.function) + u'@';
    s += QString::fromUtf8(ctx.file);
    if (ctx.line > 0)
        s += u':' + QString::number(ctx.line);
    return s;
}

// A script runtime error as the QML engine reports it: "<url>:<line>[:<column>]: <Name>Error: <text>".
// Other warnings (a failed assignment, a binding loop, console.warn) are not failures and stay out.
bool scriptError(const QMessageLogContext &ctx, const QString &msg, QString *text)
{
    if (!ctx.file || !*ctx.file)
        return false;
    QStringView rest(msg);
    const QString file = QString::fromUtf8(ctx.file);
    // Strips the location. For "qrc:/Main.qml:12:5: TypeError: x is null" the loop passes ":12"
    // and ":5", and the rest begins at "TypeError". With a line but no column, the second round
    // finds no digits after the colon and stops.
    if (rest.startsWith(file) && rest.size() > file.size() && rest[file.size()] == u':') {
        qsizetype i = file.size();
        for (int group = 0; group < 2 && i < rest.size() && rest[i] == u':'; ++group) {
            qsizetype j = i + 1;
            while (j < rest.size() && rest[j].isDigit())
                ++j;
            if (j == i + 1)
                break;
            i = j;
        }
        if (!rest.sliced(i).startsWith(QLatin1String(": ")))
            return false;
        rest = rest.sliced(i + 2);
    }
    const qsizetype colon = rest.indexOf(QLatin1String(": "));
    const QStringView name = colon > 0 ? rest.first(colon) : rest;
    if (!name.endsWith(QLatin1String("Error")))
        return false;
    // The name must be one ASCII identifier, so "Some Error: x" is refused for its blank.
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$') || c.unicode() > 0x7f)
            return false;
    *text = rest.toString();
    return true;
}

// The app's own lines name their area by their category, which a stored entry keeps in front of the text.
QString recorded(const QMessageLogContext &ctx, const QString &msg)
{
    if (ctx.category && std::strncmp(ctx.category, "tavlo.", 6) == 0)
        return QString::fromUtf8(ctx.category) + QLatin1String(": ") + msg;
    return msg;
}

void report(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    AppLog *log = g_log.load();
    if (!log)
        return;
    switch (type) {
    case QtFatalMsg: {
        // The process ends when the handlers return: record and save first.
        const QString stack = contextStack(ctx);
        // Copied into strings because ctx and msg belong to the caller, while the queued call may
        // run after the wait has ended.
        const QString text = recorded(ctx, msg);
        deliver(
            log,
            [log, text, stack] {
                log->addError(text, stack, false);
                log->persistNow();
            },
            true);
        break;
    }
    case QtCriticalMsg: log->addError(recorded(ctx, msg), contextStack(ctx), false); break;
    case QtWarningMsg: {
        QString text;
        if (scriptError(ctx, msg, &text))
            log->addError(text, contextStack(ctx), false);
        break;
    }
    default: break;
    }
}

void onMessage(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (!t_inHook) {
        HookGuard guard;
        try {
            report(type, ctx, msg);
        } catch (...) {
        }
    }
    // Passing on does not depend on the recording: a message from inside a hook or a failed report
    // still gets here.
    if (g_prevHandler) {
        g_prevHandler(type, ctx, msg);
    } else {
        const QByteArray line = qFormatLogMessage(type, ctx, msg).toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
}

[[noreturn]] void onTerminate()
{
    static std::atomic<bool> entered{false};
    // The first thread to terminate records; a later or nested call goes straight on to ending the
    // process.
    if (!entered.exchange(true) && !t_inHook) {
        HookGuard guard;
        try {
            if (AppLog *log = g_log.load()) {
                // The exception and the stack belong to this thread, so both are taken before
                // deliver may move to another one. The pointer is null when terminate was called
                // with no exception being handled.
                const std::exception_ptr error = std::current_exception();
                const QString stack = errorhooks::stackAfterThrow();
                deliver(
                    log,
                    [log, error, stack] {
                        if (error)
                            log->addError(error, stack);
                        else
                            log->addError(QStringLiteral("terminate called without an active exception"), stack);
                        log->persistNow();
                    },
                    true);
            }
        } catch (...) {
        }
    }
    if (g_prevTerminate)
        g_prevTerminate();
    // Reached when there is no previous handler or it returns, which a terminate handler must not
    // do.
    std::abort();
}

// --- Stacks -------------------------------------------------------------------------------------------

QString baseName(const char *path)
{
    if (!path || !*path)
        return {};
    const char *slash = std::strrchr(path, '/');
    return QString::fromUtf8(slash ? slash + 1 : path);
}

// The first 8 hexadecimal digits of the module's GNU build id, or "".
QString buildIdOf(const void *moduleBase)
{
    struct Search
    {
        uintptr_t base;
        QString id;
    } search{reinterpret_cast<uintptr_t>(moduleBase), {}};
    // The callback runs for one loaded module after another until it returns nonzero. The wanted
    // module is the one whose segment at file offset 0 is mapped at moduleBase.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) -> int {
            auto *s = static_cast<Search *>(data);
            bool mine = false;
            for (int i = 0; i < info->dlpi_phnum && !mine; ++i)
                mine = info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_offset == 0 &&
                       info->dlpi_addr + info->dlpi_phdr[i].p_vaddr == s->base;
            if (!mine)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_NOTE)
                    continue;
                const char *p = reinterpret_cast<const char *>(info->dlpi_addr + ph.p_vaddr);
                const char *end = p + ph.p_memsz;
                while (p + sizeof(ElfW(Nhdr)) <= end) {
                    const auto *n = reinterpret_cast<const ElfW(Nhdr) *>(p);
                    const char *name = p + sizeof(ElfW(Nhdr));
                    // Name and descriptor are padded to 4 bytes: a size of 5 takes 8. An entry
                    // that would pass the segment's end stops the walk.
                    const char *desc = name + ((n->n_namesz + 3) & ~3u);
                    const char *next = desc + ((n->n_descsz + 3) & ~3u);
                    if (next > end)
                        break;
                    // The name size of 4 includes the terminating NUL, which memcmp compares as
                    // well.
                    if (n->n_type == NT_GNU_BUILD_ID && n->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                        s->id = QString::fromLatin1(QByteArray(desc, int(n->n_descsz)).toHex().left(8));
                        return 1;
                    }
                    p = next;
                }
            }
            // The module was found but has no build id: the search stops and the id stays empty.
            return 1;
        },
        &search);
    return search.id;
}

QStringList frameLines(int skip, bool afterThrow)
{
    // Holds the innermost 64 frames; anything further out is cut off.
    void *frames[64];
    const int n = backtrace(frames, 64);
    int first = skip;
    QStringList names;
    QList<Dl_info> infos;
    infos.reserve(n);
    for (int i = 0; i < n; ++i) {
        Dl_info info{};
        if (!dladdr(frames[i], &info))
            info = Dl_info{};
        infos.append(info);
    }
    // Searches from the outermost frame inwards and starts just beyond the first throw function
    // found: a match at index 5 makes frame 6 the new #0. Without a match, skip applies.
    if (afterThrow) {
        for (int i = n - 1; i >= 0; --i) {
            const char *sym = infos[i].dli_sname;
            if (sym && (std::strcmp(sym, "__cxa_throw") == 0 || std::strcmp(sym, "__cxa_rethrow") == 0 ||
                        std::strcmp(sym, "_ZSt17rethrow_exceptionNSt15__exception_ptr13exception_ptrE") == 0)) {
                first = i + 1;
                break;
            }
        }
    }
    QStringList lines;
    QString build;
    int k = 0;
    for (int i = first; i < n; ++i, ++k) {
        const Dl_info &info = infos[i];
        const QString module = baseName(info.dli_fname);
        if (info.dli_sname) {
            int status = 0;
            char *d = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            const QString name = QString::fromUtf8(status == 0 && d ? d : info.dli_sname);
            std::free(d);
            // Name and module are filled in by one arg call, so a percent sign with a digit inside
            // a symbol is not taken for a placeholder.
            lines.append(QStringLiteral("#%1 %2 (%3)").arg(k).arg(name, module.isEmpty() ? QStringLiteral("?") : module));
        } else {
            const uintptr_t addr = reinterpret_cast<uintptr_t>(frames[i]);
            const uintptr_t base = reinterpret_cast<uintptr_t>(info.dli_fbase);
            // The offset does not depend on where the module was loaded: address 1234 with base
            // 1000, both hexadecimal, gives 234. Without a usable base the full address is shown.
            const uintptr_t offset = base && addr >= base ? addr - base : addr;
            // One build line serves the whole trace: it comes from the first frame without a
            // symbol whose module has an id.
            if (build.isEmpty() && info.dli_fbase)
                build = buildIdOf(info.dli_fbase);
            lines.append(
                QStringLiteral("#%1 virt %2 %3").arg(k).arg(QString::number(qulonglong(offset), 16), module).trimmed());
        }
    }
    if (!build.isEmpty())
        lines.prepend(QStringLiteral("build ") + build);
    return lines;
}

}  // namespace

void installErrorHooks(AppLog *log)
{
    if (log)
        g_log.store(log);
    // Installing twice would make each handler its own predecessor, and passing on would then
    // recurse without end.
    std::call_once(g_installOnce, [] {
        g_prevHandler = qInstallMessageHandler(onMessage);
        g_prevTerminate = std::set_terminate(onTerminate);
    });
}

bool guardErrors(AppLog *log, const std::function<void()> &body)
{
    if (log)
        g_log.store(log);
    try {
        if (body)
            body();
        return true;
    } catch (...) {
        // The exception must be fetched inside this handler, while it is still the current one.
        recordUncaught(std::current_exception());
        return false;
    }
}

void recordUncaught(std::exception_ptr error)
{
    if (!error || t_inHook)
        return;
    // Held during the echo as well, so that message passes through onMessage without reaching
    // report.
    HookGuard guard;
    try {
        const QString text = failureText(error);
        // The stack is empty because unwinding has already removed the frames that threw.
        if (AppLog *log = g_log.load())
            log->addError(error, QString());
        // The echo goes to the debug output, which start-up silences.
        qDebug().noquote() << QStringLiteral("Unhandled Exception: ") + text + u'\n';
    } catch (...) {
    }
}

QString captureStack(int skip)
{
    try {
        // The 2 accounts for frameLines and captureStack themselves.
        return frameLines(skip + 2, false).join(u'\n');
    } catch (...) {
        return {};
    }
}

namespace errorhooks {

void forget(AppLog *log)
{
    // Clears the target if it is still this log, so destroying an old log leaves a newer target in
    // place. The copy is needed because a failed exchange overwrites it.
    AppLog *expected = log;
    g_log.compare_exchange_strong(expected, nullptr);
}

QString stackAfterThrow()
{
    try {
        return frameLines(2, true).join(u'\n');
    } catch (...) {
        return {};
    }
}

}  // namespace errorhooks
