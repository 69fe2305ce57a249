/*
 * Runs HTTP calls as coroutines on top of the one-request exchanges of http_wire. The public get,
 * postJson and stream all end up in one coroutine, which parses the URL, arms the timers, starts a
 * wire exchange for each redirect hop and suspends until that exchange finishes or the call is
 * aborted. Timers, callbacks and coroutine share a State block, where the first stop reason is
 * kept and wins over the exchange's own error. A global list of suspended calls, kept without
 * locks and so bound to one thread, lets the application's end resume them.
 */
#include "core/net/http.h"
#include "core/net/http_wire.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <coroutine>
#include <memory>

namespace {

constexpr int kMaxRedirects = 10;

// 300 and 304 are left out, so they end a call as ordinary answers instead of being followed.
bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Every call in flight, so that none is left suspended when the helper goes away: the application's end
// completes each with Aborted (a frame never resumed is memory never freed), and no new call starts then.
struct Pending
{
    // Not owned; null once a hop is over, so that an abort does not touch an exchange already
    // given up.
    http::wire::Exchange *exchange = nullptr;
    // The suspended frame. Whoever resumes it takes the handle out first, so an abort and a late
    // finished signal cannot both resume it.
    std::coroutine_handle<> waiter;
    // Points into the call's State, which is declared before its Pending and so outlives it.
    HttpError *stop = nullptr;
};
QList<Pending *> &pendingCalls()
{
    static QList<Pending *> calls;
    return calls;
}
// Set once and not cleared again: from then on no call may suspend, as nothing may be left to wake
// it.
bool closing = false;

void abortAll()
{
    // A resumed call may start another (the next base of a panel request); it sees the flag or lands at
    // the end of the list.
    while (!pendingCalls().isEmpty()) {
        // Taken off the list before the resume: the Pending lives in the coroutine frame, so p may
        // dangle as soon as resume() returns.
        Pending *p = pendingCalls().takeFirst();
        if (*p->stop == HttpError::None)
            *p->stop = HttpError::Aborted;
        // This only posts the finished signal, so the frame is still suspended here and is resumed
        // once, below.
        if (p->exchange)
            p->exchange->stop(HttpError::Aborted);
        if (auto h = std::exchange(p->waiter, {}))
            h.resume();
    }
}

// Lives as a child of the application object, so it goes away with it.
class PendingGuard : public QObject
{
public:
    using QObject::QObject;
    ~PendingGuard() override
    {
        // Must come before the abort: the resumed frames read the flag to delete their exchange at
        // once and to refuse new calls.
        closing = true;
        abortAll();
    }
};

void watchApplication()
{
    static QPointer<PendingGuard> guard;
    if (!guard && QCoreApplication::instance())
        guard = new PendingGuard(QCoreApplication::instance());
}

// Waits for the exchange's end or for the abort, whichever comes first.
class EndWait
{
public:
    EndWait(Pending &pending, http::wire::Exchange *ex) : _p(pending), _ex(ex) {}
    // Always suspends; the caller has already checked that the exchange is not done.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        _p.waiter = h;
        Pending *p = &_p;
        // Finished is emitted from the event loop, not from inside the exchange's own code, so
        // connecting after start() cannot miss it. The exchange as context drops the connection if
        // it dies first.
        _connection = QObject::connect(_ex, &http::wire::Exchange::finished, _ex, [p] {
            if (auto w = std::exchange(p->waiter, {}))
                w.resume();
        });
    }
    void await_resume() { QObject::disconnect(_connection); }

private:
    Pending &_p;
    http::wire::Exchange *_ex;
    QMetaObject::Connection _connection;
};

using HeadCallback = std::function<bool(const HttpResponse &head)>;
using ChunkCallback = std::function<bool(QByteArrayView chunk)>;

// One call: the request, its redirects, the whole-request deadline, the stall timer and the cap.
// With collect the body is kept; otherwise every piece goes to onChunk.
QCoro::Task<HttpResponse> exchange(QByteArray method, QString urlText, QByteArray body, HttpOptions o, int stallMs,
                                   HeadCallback onHead, ChunkCallback onChunk, bool collect)
{
    // The parameters are taken by value because the frame outlives the caller's arguments while it
    // is suspended.
    HttpResponse result;
    auto target = http::wire::parseTarget(urlText);
    if (!target) {
        result.error = HttpError::BadUrl;
        co_return result;
    }
    if (closing) {
        result.error = HttpError::Aborted;
        co_return result;
    }
    watchApplication();

    struct State
    {
        QPointer<http::wire::Exchange> current;
        HttpError stop = HttpError::None;
        qint64 received = 0;
        QByteArray body;
        QTimer deadline;
        QTimer stall;
    };
    auto st = std::make_shared<State>();
    // The callbacks hold State weakly: the timers inside it keep their lambdas, so a shared
    // pointer there would be a cycle and State would never be freed.
    std::weak_ptr<State> weak = st;
    Pending pending;
    pending.stop = &st->stop;
    pendingCalls().append(&pending);
    // Declared after pending, so it is destroyed first and the list never holds a pointer to a
    // dead Pending, whichever co_return is taken. After an abort the entry is already gone and
    // removeOne does nothing.
    struct Unlist
    {
        Pending *p;
        ~Unlist() { pendingCalls().removeOne(p); }
    } unlist{&pending};
    auto stopWith = [weak](HttpError why) {
        if (auto s = weak.lock()) {
            // The first reason stays: a timeout followed by an abort is still reported as Timeout.
            if (s->stop == HttpError::None)
                s->stop = why;
            if (s->current)
                s->current->stop(why);
        }
    };
    st->deadline.setSingleShot(true);
    st->deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&st->deadline, &QTimer::timeout, [stopWith] { stopWith(HttpError::Timeout); });
    // Started once, outside the hop loop, so all redirects together share the one deadline.
    if (o.timeoutMs > 0)
        st->deadline.start(o.timeoutMs);
    st->stall.setSingleShot(true);
    st->stall.setTimerType(Qt::PreciseTimer);
    QObject::connect(&st->stall, &QTimer::timeout, [stopWith] { stopWith(HttpError::Timeout); });
    // Runs from before the connection is made, so a silent connect or a late head counts as a
    // stall too. Only body data restarts it, in dataFn.
    if (stallMs > 0)
        st->stall.start(stallMs);

    const qint64 maxBytes = o.maxBytes;
    auto headFn = [weak, maxBytes, collect, onHead](int status, const http::wire::Headers &headers) {
        HttpResponse head;
        head.status = status;
        head.headers = headers;
        // A declared length over the cap fails before the body is read (inflated bodies are counted).
        if (head.header("Content-Encoding").isEmpty()) {
            bool ok = false;
            // A missing or malformed length leaves ok false and is let through; dataFn still
            // counts the bytes. A length equal to the cap passes: with 8388608 allowed, 8388609 is
            // the first to fail.
            const qint64 length = head.header("Content-Length").trimmed().toLongLong(&ok);
            if (ok && length > maxBytes)
                return HttpError::TooLarge;
        }
        if (!collect && onHead && !onHead(head))
            return HttpError::Aborted;
        return HttpError::None;
    };
    // With collect the exchange keeps the body itself; this sees each piece only to count it.
    auto dataFn = [weak, maxBytes, collect, onChunk, stallMs](QByteArrayView bytes) {
        // The exchange is deleted later and may outlive the call, in which case there is no State
        // left to count in.
        auto s = weak.lock();
        if (!s)
            return HttpError::Aborted;
        if (stallMs > 0)
            s->stall.start(stallMs);
        s->received += bytes.size();
        if (s->received > maxBytes)
            return HttpError::TooLarge;
        if (!collect && onChunk && !onChunk(bytes))
            return HttpError::Aborted;
        return HttpError::None;
    };

    for (int hop = 0;; ++hop) {
        http::wire::Exchange::Request req;
        req.target = *target;
        req.method = method;
        req.headers = o.headers;
        req.body = body;
        // When redirects are not followed, the exchange reads a 3xx like any other answer, body
        // included.
        req.stopAtRedirect = o.followRedirects;
        req.collect = collect;
        req.maxBody = maxBytes;
        if (method == "POST") {
            // A Content-Type given by the caller wins, in whatever case it is written; the JSON
            // one is only the default.
            bool typed = false;
            for (const auto &h : req.headers)
                typed = typed || QByteArrayView(h.first).compare("Content-Type", Qt::CaseInsensitive) == 0;
            if (!typed)
                req.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
        }
        // Deleted later, as its own signal may be on the stack; at the end nothing runs later any more.
        std::unique_ptr<http::wire::Exchange, void (*)(http::wire::Exchange *)> ex(
            new http::wire::Exchange(std::move(req), headFn, dataFn), [](http::wire::Exchange *e) {
                if (closing)
                    delete e;
                else
                    e->deleteLater();
            });
        st->current = ex.get();
        pending.exchange = ex.get();
        if (st->stop != HttpError::None)
            ex->stop(st->stop);
        else
            ex->start();
        // An exchange that failed at once needs no wait. While closing, waiting could leave the
        // frame suspended for good.
        if (!ex->isDone() && !closing) {
            EndWait end(pending, ex.get());
            co_await end;
        }
        pending.exchange = nullptr;
        if (closing && st->stop == HttpError::None)
            st->stop = HttpError::Aborted;

        // The stop reason comes first, because it tells a timeout from an abort.
        const HttpError error = st->stop != HttpError::None ? st->stop : ex->error();
        // Kept on failure as well: a call that times out in the middle of the body still reports
        // the status it saw.
        if (ex->headSeen()) {
            result.status = ex->status();
            result.headers = ex->headers();
        }
        if (error == HttpError::None && o.followRedirects && isRedirect(ex->status())) {
            const auto next = http::wire::resolveLocation(*target, result.header("Location"));
            // hop counts from 0, so at hop 9 the sum is 10 and the tenth redirect is followed; at
            // hop 10 it is 11 and the call fails. A redirect without a usable Location fails here
            // too.
            if (!next || hop + 1 > kMaxRedirects || (target->tls && !next->tls)) {
                result.error = HttpError::Network;  // a loop, or off the web, or from https to http
                break;
            }
            // A POST answered by 302 goes on as a GET without a body, while 307 and 308 repeat the
            // method and the body unchanged.
            if (ex->status() == 303 || ((ex->status() == 301 || ex->status() == 302) && method == "POST")) {
                method = "GET";
                body.clear();
            }
            *target = *next;
            result.status = 0;
            result.headers.clear();
            st->received = 0;
            continue;
        }
        result.error = error;
        if (error == HttpError::None && result.status <= 0)
            result.error = HttpError::Network;
        // Taken only on success, so a caller never gets a partial body.
        if (collect && result.error == HttpError::None)
            st->body = ex->takeBody();
        break;
    }
    st->deadline.stop();
    st->stall.stop();
    if (collect && result.error == HttpError::None)
        result.body = std::move(st->body);
    co_return result;
}

}  // namespace

// --- HttpResponse --------------------------------------------------------------------------------------

QString HttpResponse::errorText() const
{
    // The transport error is looked at first, since a status may be set beside it.
    switch (error) {
    case HttpError::Timeout: return QStringLiteral("timeout");
    case HttpError::Network: return QStringLiteral("network");
    case HttpError::TooLarge: return QStringLiteral("too large");
    case HttpError::BadUrl: return QStringLiteral("bad url");
    case HttpError::Aborted: return QStringLiteral("aborted");
    case HttpError::None: break;
    }
    if (status >= 400)
        return QStringLiteral("HTTP %1").arg(status);
    return {};
}

// With duplicate headers the first one received is returned.
QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto &[k, v] : headers)
        if (QByteArrayView(k).compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// Tells a header that is present but empty from one that is absent, which header() cannot.
bool HttpResponse::hasHeader(QByteArrayView name) const
{
    for (const auto &h : headers)
        if (QByteArrayView(h.first).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// --- Calls ------------------------------------------------------------------------------------------------

namespace http {

QNetworkAccessManager &manager()
{
    static QPointer<QNetworkAccessManager> m;
    if (!m) {
        m = new QNetworkAccessManager;  // lives as long as the process
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        // Replies are not deleted by the manager, so whoever starts one must delete it.
        m->setAutoDeleteReplies(false);
    }
    return *m;
}

// Leaves the closing flag alone, so later calls work again; one started by a resumed caller during
// the abort is aborted as well.
void abortPending() { abortAll(); }

// Uses the parser of the calls themselves, so a URL accepted here is not answered with BadUrl.
bool isWebUrl(const QString &url) { return wire::parseTarget(url).has_value(); }

QCoro::Task<HttpResponse> get(QString url, HttpOptions options)
{
    co_return co_await exchange("GET", std::move(url), {}, std::move(options), 0, nullptr, nullptr, true);
}

QCoro::Task<HttpResponse> postJson(QString url, QByteArray body, HttpOptions options)
{
    co_return co_await exchange("POST", std::move(url), std::move(body), std::move(options), 0, nullptr, nullptr, true);
}

// Without collect the body goes to onChunk piece by piece, already inflated if it came compressed.
QCoro::Task<HttpResponse> stream(QString url, HttpOptions options, int stallMs,
                                 std::function<bool(const HttpResponse &head)> onHead,
                                 std::function<bool(QByteArrayView chunk)> onChunk)
{
    co_return co_await exchange("GET", std::move(url), {}, std::move(options), stallMs, std::move(onHead),
                                std::move(onChunk), false);
}

}  // namespace http
